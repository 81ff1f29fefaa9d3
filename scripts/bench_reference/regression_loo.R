# Leave-one-out of R's pls package on a table the Python reference wrote: raw little-endian
# doubles, row after row. Arguments: plsr|pcr, x file, rows, columns, y file, y columns,
# components, repetitions, budget in seconds. Prints the median elapsed milliseconds and the
# number of timed runs; no run starts once the budget is spent.
suppressMessages(library(pls))
a <- commandArgs(trailingOnly = TRUE)
rows <- as.integer(a[3]); cols <- as.integer(a[4]); ycols <- as.integer(a[6])
x <- matrix(readBin(a[2], "double", rows * cols, endian = "little"), rows, cols, byrow = TRUE)
y <- matrix(readBin(a[5], "double", rows * ycols, endian = "little"), rows, ycols, byrow = TRUE)
fit <- if (a[1] == "pcr") pcr else plsr
d <- data.frame(n = seq_len(rows)); d$y <- I(y); d$x <- I(x)
times <- c()
while (length(times) < as.integer(a[8]) && (length(times) == 0 || sum(times) < as.numeric(a[9]))) {
  times <- c(times, system.time(fit(y ~ x, ncomp = as.integer(a[7]), data = d, validation = "LOO"))[["elapsed"]])
}
cat(median(times) * 1000, length(times), "\n")
