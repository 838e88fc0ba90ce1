*
TABLE 1
T Gender
R Male;(1!05-1)
R Female;(1!05-2)
*
TABLE 2
T Age
R 18-29;(1!06-1)
R 30-44;(1!06-2)
R 45+;(1!06-3)
R Don't say;(1!06-4)
*
TABLE 3
T Channels
R TV;(1!07-1/1!08-1/1!09-1/1!10-1)
R Radio;(1!07-2/1!08-2/1!09-2/1!10-2)
R Paper, daily;(1!07-3/1!08-3/1!09-3/1!10-3)
R Say "other";(1!07-4/1!08-4/1!09-4/1!10-4)
*
TABLE 4
T Hours
R Range;(1!11:13,N3)
*
TABLE 5
T Spend
R Range;(1!14:23,7.2)
*
TABLE 6
T Comment
R Range;(1!24:63,A40)
*
TABLE 7
T Brands
R B1;(1!64-1/1!65-1/1!66-1)
R B2;(1!64-2/1!65-2/1!66-2)
R B3;(1!64-3/1!65-3/1!66-3)
R B4;(1!64-4/1!65-4/1!66-4)
R B5;(1!64-5/1!65-5/1!66-5)
*
TABLE 8
T Station
R R1;(2!05-1)
R R2;(2!05-2)
R R3;(2!05-3)
*
TABLE 9
T Station
R R1;(2!06-1)
R R2;(2!06-2)
R R3;(2!06-3)
*
TABLE 10
T More
R Yes;(2!07-1)
R No;(2!07-2)
