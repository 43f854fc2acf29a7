A Adro abc
A Bea 1
