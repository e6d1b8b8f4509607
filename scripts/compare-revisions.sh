# The revisions whose codec scripts/bench.sh --compare times the working tree's against: those
# named, or else the standing baselines and the revision before. Sourced by bench-compare.sh.
# shellcheck shell=bash

# Prints the full hash of REV's commit; fails with status 2 and one message that begins with
# WHERE when this clone has no such revision.
resolve_revision() {
    local rev=$1 where=$2
    if ! git rev-parse --verify --quiet "$rev^{commit}"; then
        echo "bench: $where names '$rev', which is no revision of this clone" \
            "(a tag may need 'git fetch --tags')" >&2
        return 2
    fi
}

# Prints the revision whose codec the working tree's follows, a space and why: HEAD when codec/
# has changes not yet committed; else the first parent of the last commit that changed codec/, so
# that a later commit of docs or tests alone does not make it the same codec.
revision_before() {
    local changed last
    changed=$(git status --porcelain --untracked-files=all -- codec) || return 2
    if [ -n "$changed" ]; then
        echo "HEAD the revision before: HEAD, as codec/ has uncommitted changes"
        return
    fi
    last=$(git log --first-parent -1 --format=%h -- codec) || return 2
    if [ -z "$last" ]; then
        echo "bench: no commit of this clone has a codec/ folder" >&2
        return 2
    fi
    if ! git rev-parse --verify --quiet "$last^{commit}^" >/dev/null; then
        echo "bench: the last change of codec/, $last, is the first commit: none is before it" >&2
        return 2
    fi
    echo "$last^ the revision before: the parent of $last, the last commit that changed codec/"
}

# Prints "HASH WHY", one a line, for each revision to compare with, each commit once: the REVs
# named or, with none, each standing baseline of the file BASELINES and the revision before. In
# BASELINES a line is a revision and its reason; blank lines and lines that start with # are
# skipped. Fails with status 2 and one message on a missing revision or file, or a bad line.
# Usage: compare_revisions BASELINES [REV...]
compare_revisions() {
    local baselines=$1 number=0 rev reason before sha
    shift
    local -a hashes=() whys=()
    if [ $# -gt 0 ]; then
        for rev in "$@"; do
            sha=$(resolve_revision "$rev" "the command line") || return 2
            hashes+=("$sha")
            whys+=("named: $rev")
        done
    else
        if [ ! -f "$baselines" ]; then
            echo "bench: no file of standing baselines at $baselines" >&2
            return 2
        fi
        while read -r rev reason || [ -n "$rev" ]; do
            number=$((number + 1))
            if [ -z "$rev" ] || [[ $rev == '#'* ]]; then
                continue
            fi
            if [ -z "$reason" ]; then
                echo "bench: $baselines:$number: '$rev' has no reason after it" >&2
                return 2
            fi
            sha=$(resolve_revision "$rev" "$baselines:$number") || return 2
            hashes+=("$sha")
            # A tag is named beside its commit's short hash; a hash needs no second name.
            if [[ $sha == "$rev"* ]]; then
                whys+=("baseline: $reason")
            else
                whys+=("baseline $rev: $reason")
            fi
        done <"$baselines"
        if [ ${#hashes[@]} -eq 0 ]; then
            echo "bench: $baselines names no revision" >&2
            return 2
        fi
        before=$(revision_before) || return 2
        sha=$(resolve_revision "${before%% *}" "the revision before") || return 2
        hashes+=("$sha")
        whys+=("${before#* }")
    fi
    # Each commit once, with every reason it was named for.
    local -A first=()
    local -a order=()
    local i
    for i in "${!hashes[@]}"; do
        sha=${hashes[$i]}
        if [ -z "${first[$sha]:-}" ]; then
            first[$sha]=$i
            order+=("$i")
        else
            whys[${first[$sha]}]+="; ${whys[$i]}"
        fi
    done
    for i in "${order[@]}"; do
        echo "${hashes[$i]} ${whys[$i]}"
    done
}
