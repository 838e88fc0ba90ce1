* The park survey, short: a jump on a code to the end, a numeric question.
L 10                 That is all: thank you for your time.
Q  1                 Visited. Visited the park this year
/Have you been to the city park this year?
C  1                 Yes
C  2                 No;JE
Q  2U                Visits. Number of visits
/How many times have you come this year?
V                    n3
Q  3                 Rating. Rating of the park
/How good is the park, all in all?
C  1                 Good
C  2                 Fair
C  3                 Poor
