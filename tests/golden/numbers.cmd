A a 1e-400
A b -0
A c 1500000
A d 0.00002
A e 12.345678
A f 1.7e308
D 1.7e308 f
A g 0x10 A h +5
A i .5
A j 5.
A k 1e5x
A l 0.1
D 0.2 l
W 1E2 l
O
