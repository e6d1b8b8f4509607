# Throughput against argument size, one panel per method and kind of data, and the codec's time
# over the floor's for every case, from the chart data of scripts/bench_report.py.
# Usage: gnuplot -e "data='D'; output='O.png'; preset='P'" THIS
cases = "encode/plain encode/url encode/utf8 encode/cjk encode/binary decode/plain decode/url decode/utf8 decode/cjk decode/binary decode/escaped"
set terminal pngcairo size 1400,2520 font ",10"
set output output
set multiplot layout 6,2 title "Throughput against argument size (".preset."), MB/s, log scales"
set logscale xy
set xrange [12:1400000]
set xtics ("16 B" 16, "256 B" 256, "4 KB" 4096, "64 KB" 65536, "1 MB" 1048576)
set format y "%g"
set grid
set key outside right top
set xlabel "argument size"
set ylabel "MB/s"
do for [i = 0:10] {
    set title word(cases, i + 1)
    plot for [column = 2:8] data index i using 1:column with linespoints lw 2 pt 7 \
        title columnheader(column)
}
set title "codec time ÷ floor time, every case"
set ylabel "codec ÷ floor"
plot for [column = 2:12] data index 11 using 1:column with linespoints lw 2 pt 7 \
    title columnheader(column)
unset multiplot
