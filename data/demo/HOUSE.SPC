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
* A household of five or more with a radio at home is asked about its four
* oldest members in one form: question 3's text holds a grid of two columns
* (age group, listens to the radio) over questions 4 to 11, three of its
* four rows shown at a time.
J  2+  E             1(1),1(2),1(3),2(1)
Q  3                 Members. The four oldest members
/Is everyone in the household at home today?
/For the four oldest people in the household, oldest first:
/              Age    Radio^H3
/  Person 1   ^A(4,4)
/  Person 2   ^A(4,4)
/  Person 3   ^A(4,4)
/  Person 4   ^A(4,4)
C  1                 Yes
C  2                 No
Q  4                 Age 1. Age group of person 1
/How old is person 1?
C  1                 Under 18
C  2                 18 to 44
C  3                 45 to 64
C  4                 65 or older
Q  5                 Radio 1. Person 1 listens to the radio
/Does person 1 listen to the radio at home?
C  1                 Yes
C  2                 No
Q  6                 Age 2. Age group of person 2
/How old is person 2?
C  1                 Under 18
C  2                 18 to 44
C  3                 45 to 64
C  4                 65 or older
Q  7                 Radio 2. Person 2 listens to the radio
/Does person 2 listen to the radio at home?
C  1                 Yes
C  2                 No
Q  8                 Age 3. Age group of person 3
/How old is person 3?
C  1                 Under 18
C  2                 18 to 44
C  3                 45 to 64
C  4                 65 or older
Q  9                 Radio 3. Person 3 listens to the radio
/Does person 3 listen to the radio at home?
C  1                 Yes
C  2                 No
Q 10                 Age 4. Age group of person 4
/How old is person 4?
C  1                 Under 18
C  2                 18 to 44
C  3                 45 to 64
C  4                 65 or older
Q 11                 Radio 4. Person 4 listens to the radio
/Does person 4 listen to the radio at home?
C  1                 Yes
C  2                 No
