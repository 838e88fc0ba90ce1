* The park survey, with two faults: question 2 has no codes, and code 2 of
* question 3 has a letter after its ';' that is no attribute.
Q  1                 Visited. Visited the park this year
/Have you been to the city park this year?
C  1                 Yes
C  2                 No;JE
Q  2                 Visits. Number of visits
/How many times have you come this year?
Q  3                 Rating. Rating of the park
/How good is the park, all in all?
C  1                 Good
C  2                 Poor;Z
