(a
 'b
 '