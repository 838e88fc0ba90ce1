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
T Station
T /* R1 *
R R1;(1!64-1)
R R2;(1!64-2)
R R3;(1!64-3)
*
TABLE 8
T Station
T /* R2 *
R R1;(1!65-1)
R R2;(1!65-2)
R R3;(1!65-3)
*
TABLE 9
T Station
T /* R3 *
R R1;(1!66-1)
R R2;(1!66-2)
R R3;(1!66-3)
*
TABLE 10
T More
T /* R1 *
R Yes;(1!67-1)
R No;(1!67-2)
*
TABLE 11
T More
T /* R2 *
R Yes;(1!68-1)
R No;(1!68-2)
*
TABLE 12
T More
T /* R3 *
R Yes;(1!69-1)
R No;(1!69-2)
*
TABLE 13
T Brands
R B1;(1!70-1/1!71-1/1!72-1)
R B2;(1!70-2/1!71-2/1!72-2)
R B3;(1!70-3/1!71-3/1!72-3)
R B4;(1!70-4/1!71-4/1!72-4)
R B5;(1!70-5/1!71-5/1!72-5)
