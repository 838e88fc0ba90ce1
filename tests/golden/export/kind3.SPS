GET DATA /TYPE=TXT /FILE=INLINE
 /ARRANGEMENT=DELIMITED /DELIMITERS="," /QUALIFIER='"' /DELCASE=VARIABLES 19
 /VARIABLES=
 Case F2.0 A# F1.0 B# F1.0 C#A F1.0 C#B F1.0 C#C F1.0 C#D F1.0 D# F8.0 E# F10.2
 F# A40 G#A F1.0 G#B F1.0 G#C F1.0 H#A F1.0 H#B F1.0 H#C F1.0 I#1 F1.0 I#2 F1.0
 I#3 F1.0 .
VARIABLE LABELS
 A# 'Gender'
 B# 'Age'
 C#A 'Channels - TV'
 C#B 'Channels - Radio'
 C#C 'Channels - Paper, daily'
 C#D 'Channels - Say "other"'
 D# 'Hours'
 E# 'Spend'
 F# 'Comment'
 G#A 'R1 - Station'
 G#B 'R2 - Station'
 G#C 'R3 - Station'
 H#A 'R1 - More'
 H#B 'R2 - More'
 H#C 'R3 - More'
 I#1 'Brands 1'
 I#2 'Brands 2'
 I#3 'Brands 3' .
VALUE LABELS
 A#
  1 'Male'
  2 'Female'
 /B#
  1 '18-29'
  2 '30-44'
  3 '45+'
  4 'Don''t say'
 /C#A
  0 'Not given'
  1 'Given'
 /C#B
  0 'Not given'
  1 'Given'
 /C#C
  0 'Not given'
  1 'Given'
 /C#D
  0 'Not given'
  1 'Given'
 /G#A
  1 'R1'
  2 'R2'
  3 'R3'
 /G#B
  1 'R1'
  2 'R2'
  3 'R3'
 /G#C
  1 'R1'
  2 'R2'
  3 'R3'
 /H#A
  1 'Yes'
  2 'No'
 /H#B
  1 'Yes'
  2 'No'
 /H#C
  1 'Yes'
  2 'No'
 /I#1 TO I#3
  1 'B1'
  2 'B2'
  3 'B3'
  4 'B4'
  5 'B5'
 .
