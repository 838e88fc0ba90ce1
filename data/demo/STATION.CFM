%Station settings
Data source of the analysis
 >S
 =L85 0 case data file, 1 inverted file, 2 ask each time
 L85 @1
Drain typed-ahead keys after each module
 >S
 =B31 True or False
 B31 @1
Editor tab width
 >U
 =L34 Tab width (0: 4)
 L34 @1
Test data name (interviews in test mode)
 >J
 =S72 Data name in test mode (empty: none)
 S72 @1
Dial setting (port, way of dialing, dial script)
 >S
 =S10 Port,baud, then | simple, = or % script, : with voice; e.g. 1,96%DEMO.DIA
 S10 @1
Dialing mode
 >S
 =L106 0 no dialing, 1 on the dial key, 2 automatic
 L106 @1
