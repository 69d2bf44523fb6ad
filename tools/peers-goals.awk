# The goals of one build of tools/peers-matrix over several runs: reads the
# goal files of vecsum-peers --goals (a header, then kernel, size, kind,
# against, ratio, goal, tab-separated; met when ratio <= goal), one per run,
# and takes each cell's median ratio over the runs against its goal. Prints
# the build's line ("COMPILER BUILD Goals missed: M of N.") and one line per
# goal the median misses, with the ratio of every run; appends "met all
# beyond" (the misses at 2000 and 5000 elements) to the file `counts`.
#
#   awk -F'\t' -v compiler=g++ -v build=default -v counts=FILE \
#       -f tools/peers-goals.awk RUN1.goals RUN2.goals ...

FNR == 1 { next }
{
  key = $1 "\t" $2 "\t" $3
  if (!(key in goal)) { order[++cells] = key; goal[key] = $6 }
  n[key]++
  ratio[key, n[key]] = $5
  against[key, n[key]] = $4
}

# A ratio as the goals state it: of a reduction against the limit kernel, the
# share of its speed; else the ratio of the times.
function shown(kind, r) {
  return kind == "speed" ? sprintf("%.0f%%", 100 / r) : sprintf("%.3fx", r)
}

function median(key, k, i, j, t, sorted) {
  for (i = 1; i <= k; i++) sorted[i] = ratio[key, i]
  for (i = 2; i <= k; i++)
    for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
      t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
    }
  return k % 2 ? sorted[(k + 1) / 2] : (sorted[k / 2] + sorted[k / 2 + 1]) / 2
}

END {
  missed = 0; beyond = 0
  for (c = 1; c <= cells; c++) {
    key = order[c]
    k = n[key]
    m = median(key, k)
    if (m <= goal[key]) continue
    split(key, part, "\t")
    kind = part[3]
    runs = ""
    for (i = 1; i <= k; i++)
      runs = runs (i > 1 ? ", " : "") shown(kind, ratio[key, i]) (kind == "other" ? " " against[key, i] : "")
    if (kind == "other") what = " the best other"
    else if (kind == "limit") what = " the " against[key, 1]
    else what = " of the " against[key, 1] "'s speed"
    text[++missed] = sprintf("%s, size %s: %s%s (the runs: %s; goal %s)", part[1], part[2],
      shown(kind, m), what, runs, kind == "speed" ? "90%" : sprintf("%.3fx", goal[key]))
    beyond += part[2] >= 2000
  }
  printf "%-8s %-9s Goals missed: %d of %d.\n", compiler, build, missed, cells
  for (i = 1; i <= missed; i++) print "    missed: " text[i]
  printf "%d %d %d\n", cells - missed, cells, beyond >> counts
}
