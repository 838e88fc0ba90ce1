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
value Q7F
  1 = 'R1'
  2 = 'R2'
  3 = 'R3'
 ;
value Q8F
  1 = 'Yes'
  2 = 'No'
 ;
value Q9F
  1 = 'B1'
  2 = 'B2'
  3 = 'B3'
  4 = 'B4'
  5 = 'B5'
 ;
run;
DATA DEMO;
input
 @1    Case    2.
 @3    A_    1.
 @4    B_    1.
 @5    C_A    1.
 @6    C_B    1.
 @7    C_C    1.
 @8    C_D    1.
 @9    D_    3.
 @12    E_    10.2
 @22    F_    $40.
 @62    G_A    1.
 @63    G_B    1.
 @64    G_C    1.
 @65    H_A    1.
 @66    H_B    1.
 @67    H_C    1.
 @68    I_1    1.
 @69    I_2    1.
 @70    I_3    1.
 ;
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
 G_A = 'R1 - Station'
 G_B = 'R2 - Station'
 G_C = 'R3 - Station'
 H_A = 'R1 - More'
 H_B = 'R2 - More'
 H_C = 'R3 - More'
 I_1 = 'Brands 1'
 I_2 = 'Brands 2'
 I_3 = 'Brands 3'
 ;
FORMAT A_ Q1F.;
FORMAT B_ Q2F.;
FORMAT C_A Q3F.;
FORMAT C_B Q3F.;
FORMAT C_C Q3F.;
FORMAT C_D Q3F.;
FORMAT G_A Q7F.;
FORMAT G_B Q7F.;
FORMAT G_C Q7F.;
FORMAT H_A Q8F.;
FORMAT H_B Q8F.;
FORMAT H_C Q8F.;
FORMAT I_1 Q9F.;
FORMAT I_2 Q9F.;
FORMAT I_3 Q9F.;
