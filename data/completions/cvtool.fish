# fish completion for cvtool(1).
# The commands and their options are read from `cvtool --help` and `cvtool COMMAND --help`,
# so a new command or option completes without an edit here. Which options take a value is
# known here, as in the bash completion: after such an option the value completes.

# The folders that complete the current word.
function __cvtool_folders
    __fish_complete_path (commandline -ct) | string split -f1 \t | string match -- '*/'
end

# The files with one of the extensions (any letter case), and the folders, that complete the
# current word; all files without extensions.
function __cvtool_files
    set -l pattern '\.('(string join '|' -- $argv)')$'
    for line in (__fish_complete_path (commandline -ct))
        set -l path (string split -f1 \t -- $line)
        if not set -q argv[1]; or string match -q -- '*/' $path; or string match -qri -- $pattern $path
            printf '%s\n' $path
        end
    end
end

# The options of one command: only the usage line and the option lines, since the prose also
# names the screensaver's own options ("NAME --root"), which are not the command's.
function __cvtool_options
    $argv[1] $argv[2] --help 2>/dev/null | string match -r '^(?:usage:|\s+-).*' |
        string match -ar '(?:^|[ ,[|])(--?[a-zA-Z][a-zA-Z0-9-]*)' | string match -r '^--?[a-zA-Z].*' | sort -u
end

function __cvtool_complete
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    set -l tool $words[1]
    if test (count $words) -eq 1
        $tool --help 2>/dev/null | string match -r '^  [a-z]\S*' | string trim
        printf '%s\n' --help --version
        return
    end

    set -l command $words[2]
    if test "$command" = cvp; and test (count $words) -eq 2
        printf '%s\n' info make --help
        return
    end

    set -l prev $words[-1]
    switch $prev
        case --from-folder
            __cvtool_folders
            return
        case --music
            __cvtool_files wav ogg mp3 mid midi flac
            return
        case --out
            if test "$command" = render
                __cvtool_folders
            else
                __cvtool_files cvp
            end
            return
        case -o --output
            __cvtool_files
            return
        case --settings --apply-user --ini
            __cvtool_files ini
            return
        case --form
            __cvtool_files cvu
            return
        case --picture
            __cvtool_files jpg jpeg bmp gif
            return
        case --mask
            __cvtool_files bmp gif
            return
        case --engine --file --xml --theme
            __cvtool_files
            return
        case -s --size
            test "$command" = thumbnail; and printf '%s\n' 128 256 512 1024
            return
        case --water
            printf '%s\n' classic smooth
            return
        case --frames --speed --seed --quality --layer --title --description --sound \
            --name --publisher --website --duration --window
            return
    end

    if string match -q -- '-*' $cur
        __cvtool_options $tool $command
        return
    end

    switch $command
        case pack render
            __cvtool_files cvp jpg jpeg bmp gif
        case thumbnail
            __cvtool_files cvp scr jpg jpeg bmp gif png
        case install xscreensaver
            __cvtool_files scr
        case '*'
            __cvtool_files
    end
end

complete -c cvtool -f -a '(__cvtool_complete)'
