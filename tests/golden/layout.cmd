A Adro 100 A Tolven 250.75
A
  Kestrind
	5
OO
AMira 1
a Adro 7
D 5 adro
?x9!W	1TolvenR Mira O