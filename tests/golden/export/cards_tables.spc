H 99  72             Tables of the exported variables
H 99  81  50
H 10                 Q1 Gender
H 10                 -----------------------------------------------------------------
H 10   3   3         Gender
H 10                 Card 1, column 5, width 1
H 10                 Holds: codes
O                    11
T  H   1           A 1(%)
H 10                 Q2 Age
H 10                 -----------------------------------------------------------------
H 10   3   3         Age
H 10                 Card 1, column 6, width 1
H 10                 Holds: codes
O                    11
T  H   2           A 2(%)
H 10                 Q3 Channels
H 10                 -----------------------------------------------------------------
H 10   3   3         Channels
H 10                 Card 1, column 7, width 4
H 10                 Holds: codes, several at once
O                    11
T  H   3           A 3(%)
H 10                 Q4 Hours
H 10                 -----------------------------------------------------------------
H 10   3   3         Hours
H 10                 Card 1, column 11, width 3
H 10                 Holds: number, format 3.0
O                    11
T  H   4           A 4(%)
H 10                 Q5 Spend
H 10                 -----------------------------------------------------------------
H 10   3   3         Spend
H 10                 Card 1, column 14, width 10
H 10                 Holds: number, format 7.2
O                    11
T  H   5           A 5(%)
H 10                 Q6 Comment
H 10                 -----------------------------------------------------------------
H 10   3   3         Comment
H 10                 Card 1, column 24, width 40
H 10                 Holds: open text
O                    11
T  Ha  6           A 6(%)
H 10                 Q7A1 R1 - Station
H 10                 -----------------------------------------------------------------
H 10   3   3         Station
H 10                 Iteration: R1
H 10                 Card 1, column 64, width 1
H 10                 Holds: codes
O                    11
T  H   7           A (M7(1))
H 10                 Q7A2 R2 - Station
H 10                 -----------------------------------------------------------------
H 10   3   3         Station
H 10                 Iteration: R2
H 10                 Card 1, column 65, width 1
H 10                 Holds: codes
O                    11
T  H   7           A (M7(2))
H 10                 Q7A3 R3 - Station
H 10                 -----------------------------------------------------------------
H 10   3   3         Station
H 10                 Iteration: R3
H 10                 Card 1, column 66, width 1
H 10                 Holds: codes
O                    11
T  H   7           A (M7(3))
H 10                 Q8A1 R1 - More
H 10                 -----------------------------------------------------------------
H 10   3   3         More
H 10                 Iteration: R1
H 10                 Card 1, column 67, width 1
H 10                 Holds: codes
O                    11
T  H   8           A (M8(%)&7(1))
H 10                 Q8A2 R2 - More
H 10                 -----------------------------------------------------------------
H 10   3   3         More
H 10                 Iteration: R2
H 10                 Card 1, column 68, width 1
H 10                 Holds: codes
O                    11
T  H   8           A (M8(%)&7(2))
H 10                 Q8A3 R3 - More
H 10                 -----------------------------------------------------------------
H 10   3   3         More
H 10                 Iteration: R3
H 10                 Card 1, column 69, width 1
H 10                 Holds: codes
O                    11
T  H   8           A (M8(%)&7(3))
H 10                 Q9M1 Brands
H 10                 -----------------------------------------------------------------
H 10   3   3         Brands
H 10                 Card 1, column 70, width 3
H 10                 Holds: codes, several at once
O                    11
T  H   9           A 9(%)
E
