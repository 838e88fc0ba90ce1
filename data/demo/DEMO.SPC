* The demonstration survey: twenty-one questions on work and the media.
* Compile it with VALQUES (Questions menu, or: zq P <dir> MENU:COMPILE.CMD).
L  0                 1/18,21,19/20
L 10                 Thank you for taking part in our survey.
Q  1                 Gender. The respondent's gender
/Are you male or female?
C  1                 Male
C  2                 Female
V                    GENDER Gender of the respondent
Q  2                 Age. Age group
/How old are you?
C  1                 18 to 29
C  2                 30 to 44
C  3                 45 to 64
C  4                 65 or older
V                    AGE Age group
Q  3                 Region
/In which region do you live?
C  1                 North
C  2                 South
C  3                 East
C  4                 West
Q  4                 Work. Working status
/Do you have paid work at the moment?
C  1                 Full time
C  2                 Part time
C  3                 Not working;J6
Q  5                 Hours. Hours of work
/How many hours a week do you work?
C  1                 Under 20
C  2                 20 to 35
C  3                 More than 35
Q  6                 TV. Watches television
/Do you watch television?
C  1                 Yes
C  2                 No
J  6+  9             6(2)
Q  7M                Channels. Channels watched
/Which channels do you watch?■(Read out; all that apply)
C  1                 Channel One
C  2                 Channel Two
C  3                 Channel Three
C  4                 Other channels
G                   P4,3,2,1
Q  8                 TV hours. Hours of television
/How many hours a day do you watch television?
C  1                 Under 1 hour
C  2                 1 to 3 hours
C  3                 More than 3 hours
* Questions 9 to 11 are asked once for each radio station.
R  9  11             11(1)
Q  9S                Station. Radio station
/Which radio station do you listen to?
C  1                 Radio North
C  2                 City Radio
C  3                 Classic FM
C  4                 Another station
Q 10                 Days. Days a week
/On how many days a week do you listen to it?
C  1                 1 or 2 days
C  2                 3 to 5 days
C  3                 6 or 7 days
Q 11                 More. Another station
/Do you listen to another station as well?
C  1                 Yes
C  2                 No
Q 12                 Paper. Newspaper read most
/Which newspaper do you read most?
C  1                 The Daily
C  2                 The Globe
C  3                 None
C  4                 \Another newspaper (named)
* Question 13 is asked as one form holding the fields of questions 14 to 16.
Q 13                 Internet. Uses the internet
/Do you use the internet at home?
/  Do you read the news online? ^E
/  Do you watch films or series online? ^E
/  Do you listen to podcasts? ^E
C  1                 Yes
C  2                 No
G                    14/16=13(1)
Q 14                 Online news
/Do you read the news online?
C  1                 Yes
C  2                 No
Q 15                 Streaming
/Do you watch films or series online?
C  1                 Yes
C  2                 No
Q 16                 Podcasts
/Do you listen to podcasts?
C  1                 Yes
C  2                 No
Q 17                 Trust. Trust in the media
/How much do you trust what the media report?
C  1                 A great deal
C  2                 Somewhat
C  3                 Not much
C  4                 Not at all
Q 18                 Contact. May we call again
/May we call you again for a later survey?
C  1                 Yes
C  2                 No
Q 19                 Heavy TV. Heavy viewer (computed)
C  1                 Heavy viewer
C  2                 Not a heavy viewer
= 19   1             8(3)
Q 20                 Online. Online user (computed)
C  1                 Online user
C  2                 Not online
= 20   1             13(1)&14(1),13(1)&15(1)
* Question 21 runs the household questions (HOUSE.SPC, compiled as HOUSE.VQ)
* inside the case, before the computed questions: its answer holds theirs, and
* the letter F keeps them also as a case of HOUSE.QDT.
Q 21U                Household. The household questions
A 30                FHOUSE.VQ
