* Timed codes of the telephone stations, shown by the interview's timed-code
* key: a label, '=', the counted keys (a key number 1 to 63, "/code" for one
* code only, '-' to count down), '|', then the report: $T total time, $t its
* share of the base, $C count (D and decimals), $c its share, $M mean time;
* % the base of shares (none: the time logged on), S not shown.
Talking         = 2          | $T
Share talking   = 2          | $t
Calls           = 2          | $C
Interviews      = 3/1        | $C
Mean call       = 2          | $M
Refusals        = 3/2, 3/3   | $c
