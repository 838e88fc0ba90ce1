* Timed codes of the telephone stations, shown by the interview's timed-code
* key: a label, '=', the counted keys (a key number 1 to 63, "/code" for one
* code only, '-' to count down), '|', then the report: $T total time, $t its
* share of the base, $C count (D and decimals), $c its share, $M mean time;
* % the base of shares (none: the time logged on), S not shown.
* The station counts key 2 at every call's end (the call's time, from the
* record coming onto the call screen to the report) and key 3 with the
* outcome's number (19 a complete interview, 8 and 24 refusals).
Talking         = 2          | $T
Share talking   = 2          | $t
Calls           = 2          | $C
Interviews      = 3/19       | $C
Mean call       = 2          | $M
Refusals        = 3/8, 3/24  | $c
