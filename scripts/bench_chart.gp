# Throughput against argument size, one panel per method and kind of data, from the chart data
# of scripts/bench_report.py. Usage: gnuplot -e "data='D'; output='O.png'; preset='P'" THIS
cases = "encode/plain encode/url encode/binary decode/plain decode/url decode/binary decode/escaped"
set terminal pngcairo size 1400,1700 font ",10"
set output output
set multiplot layout 4,2 title "Throughput against argument size (".preset."), MB/s, log scales"
set logscale xy
set xrange [12:1400000]
set xtics ("16 B" 16, "256 B" 256, "4 KB" 4096, "64 KB" 65536, "1 MB" 1048576)
set format y "%g"
set grid
set key outside right top
set xlabel "argument size"
set ylabel "MB/s"
do for [i = 0:6] {
    set title word(cases, i + 1)
    plot for [column = 2:7] data index i using 1:column with linespoints lw 2 pt 7 \
        title columnheader(column)
}
unset multiplot
