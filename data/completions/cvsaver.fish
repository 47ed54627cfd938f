# fish completion for cvsaver(1).
# The options are read from `cvsaver --help`, so new ones complete without an edit here;
# which options take a value is known here, as in the bash completion.

function __cvsaver_complete
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    set -l prev $words[-1]
    switch $prev
        case --package
            __fish_complete_path $cur
            return
        case --order
            printf '%s\n' random sequential favorites single
            return
        case --size
            printf '%s\n' original stretch proportional
            return
        case --on-battery
            printf '%s\n' still animate
            return
        case --max-fps --duration --speed-position -window-id --window-id -visual --visual \
            /P /p /A /a -P -p -A -a
            return
    end

    if string match -q -- '-*' $cur
        $words[1] --help 2>/dev/null | string match -ar '(?:^|[ ,[|(])(--?[a-zA-Z][a-zA-Z0-9-]*)' |
            string match -r '^--?[a-zA-Z].*' | sort -u
    else if string match -qr '^/[^/]?$' -- $cur; and string match -qi -- "$cur*" /S /C /P /A
        # A switch, unless it is the start of an absolute path.
        printf '%s\n' /S /C /P /A
    else
        __fish_complete_path $cur
    end
end

complete -c cvsaver -f -a '(__cvsaver_complete)'
