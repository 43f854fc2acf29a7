A Adro 1
A Bea