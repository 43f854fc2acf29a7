A Adro 1
W x Adro
O
