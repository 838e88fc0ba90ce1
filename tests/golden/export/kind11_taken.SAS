proc format library=DEMO;
value Q1F
  1 = 'Male'
  2 = 'Female'
 ;
value Q2F
  1 = '18-29'
  2 = '30-44'
  3 = '45+'
  4 = 'Don''t say'
 ;
value Q3F
  0 = 'Not given'
  1 = 'Given'
 ;
value Q9F
  1 = 'B1'
  2 = 'B2'
  3 = 'B3'
  4 = 'B4'
  5 = 'B5'
 ;
value Q7F
  1 = 'R1'
  2 = 'R2'
  3 = 'R3'
 ;
value Q8F
  1 = 'Yes'
  2 = 'No'
 ;
run;
DATA
 DEMO (KEEP=Case
   A_
   B_
   C_A
   C_B
   C_C
   C_D
   D_
   E_
   F_
   I_1
   I_2
   I_3
 )
 DEMO_Q7 (KEEP=Case
   Q7K
   G_
   H_
 )
 ;
input
 @1    Case    2.
 @3    Card    2.
 @ ;
if Card = 1 then do;
input
 @5    A_    1.
 @6    B_    1.
 @7    C_A    1.
 @8    C_B    1.
 @9    C_C    1.
 @10    C_D    1.
 @11    D_    3.
 @14    E_    10.2
 @24    F_    $40.
 @64    I_1    1.
 @65    I_2    1.
 @66    I_3    1.
 ;
output DEMO;
end;
if Card = 2 then do;
input
 @5    Q7K    1.
 @6    G_    1.
 @7    H_    1.
 ;
output DEMO_Q7;
end;
label
 A_ = 'Gender'
 B_ = 'Age'
 C_A = 'Channels - TV'
 C_B = 'Channels - Radio'
 C_C = 'Channels - Paper, daily'
 C_D = 'Channels - Say "other"'
 D_ = 'Hours'
 E_ = 'Spend'
 F_ = 'Comment'
 I_1 = 'Brands 1'
 I_2 = 'Brands 2'
 I_3 = 'Brands 3'
 Q7K = 'Station'
 G_ = 'Station'
 H_ = 'More'
 ;
FORMAT A_ Q1F.;
FORMAT B_ Q2F.;
FORMAT C_A Q3F.;
FORMAT C_B Q3F.;
FORMAT C_C Q3F.;
FORMAT C_D Q3F.;
FORMAT I_1 Q9F.;
FORMAT I_2 Q9F.;
FORMAT I_3 Q9F.;
FORMAT Q7K Q7F.;
FORMAT G_ Q7F.;
FORMAT H_ Q8F.;
