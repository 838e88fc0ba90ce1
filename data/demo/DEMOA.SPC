* The demonstration survey's tables (job DEMO, table letter A): check and
* compile them with VALTAB (Tables, Check the tables), then count the demo's
* 300 cases of DEMO.SEQ with TABSEQ (Tables, Tabulate in sequence), or the
* cases of DEMO.QDT with TAB.
W  1                 1.0
   1                 0.95
   2                 1.05
* Gender, then age, region and work by gender (the banner).
T  1   H           G
T  2   1          AG
T  3   1          AG
T  4   1          AG
* The channels watched (several answers) by gender, among viewers.
T  7   1          AG 6(1)
* Television hours by age, weighted by the gender weights.
T  8   2   1      AG
* The radio stations of the loop, pass by pass, and days by station.
T  9   H           G (M9(%))
T  9  10          AG (M9(%))
* Newspapers by region, trust by age.
T 12   3          AG
T 17   2          AG
* Every table printed: the counts, then the column percentages (item 13).
P  1  10             13
E
