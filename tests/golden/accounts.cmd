A Adro 100
W 500 Adro
D -30 Adro
W -30 Adro
D 0 Adro
A Adro 1
R Adro
A Adro 3
O
R Adro
R Adro
O
A adro 1
A Adro 2
A Adros 3
A Tolven 4
D 5 ADRO
W 5 Zed
R Zed
O
