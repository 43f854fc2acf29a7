A Adro 1e999 O
