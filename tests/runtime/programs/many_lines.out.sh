# The expected standard output of many_lines.nim, too long to keep as a file.
seq 1 30000
