* The household questions: a second questionnaire that the demonstration
* survey runs inside its case at question 21 (an overlay questionnaire).
* Each household's answers are also kept as a case of HOUSE.QDT.
Q  1                 People. People in the household
/How many people live in your household?
C  1                 One
C  2                 Two
C  3                 Three or four
C  4                 Five or more
Q  2                 Radios. Radios at home
/How many radios are there in your home?
C  1                 None
C  2                 One
C  3                 Two or more
