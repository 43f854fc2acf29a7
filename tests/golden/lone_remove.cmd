A Adro 100
R
