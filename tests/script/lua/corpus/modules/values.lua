-- A plain chunk for dofile and loadfile.
return 1, "two", 3
