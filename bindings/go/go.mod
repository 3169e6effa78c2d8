module cexpr

go 1.19
