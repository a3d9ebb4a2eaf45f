# Doxygen's input filter for the framework's headers, which are commented
# in plain // lines: the comment block opening a file becomes the file's
# description (and that of each class it opens by naming, as in "Array and
# Stack: ..."), a comment block before a declaration its documentation, and
# a comment after a member or enumerator on its line that member's.
# Comments inside inline function bodies stay plain.
BEGIN {
    while ((getline text < ARGV[1]) > 0) {
        if (match(text, /^(class|struct) [A-Za-z0-9_]+/)) {
            text = substr(text, RSTART, RLENGTH)
            sub(/^(class|struct) /, "", text)
            declared[text] = 1
        }
    }
    close(ARGV[1])
    opening = 1
    depth = 0
}

# The classes the opening block names before its first colon, documented by it.
function documentNamedClasses(    names, name, count, i, j) {
    if (!match(block[1], /^[A-Za-z0-9_, ]+:/))
        return
    names = substr(block[1], 1, RLENGTH - 1)
    gsub(/ and /, ",", names)
    gsub(/ /, "", names)
    count = split(names, name, ",")
    for (i = 1; i <= count; i++) {
        if (!(name[i] in declared))
            continue
        print "/// \\class " name[i]
        for (j = 1; j <= lines; j++)
            print "/// " block[j]
    }
}

{
    line = $0
    code = line
    sub(/\/\/.*/, "", code)
    if (opening && line ~ /^\/\/( |$)/) {
        block[++lines] = substr(line, 4)
        if (opening == 1)
            print "/// \\file"
        print "/// " substr(line, 4)
        opening = 2
        next
    }
    if (opening == 2)
        documentNamedClasses()
    opening = 0
    if (!inBody) {
        if (line ~ /^[ \t]*\/\/ /)
            sub(/\/\/ /, "/// ", line)
        else if (code ~ /[;,{][ \t]*$/ && line ~ /[;,{][ \t]*\/\/ /)
            sub(/[ \t]*\/\/ /, " ///< ", line)
    }
    print line
    # A function body opens with a brace on a line holding ")"; comments
    # inside it are left alone.
    opens = gsub(/\{/, "{", code)
    closes = gsub(/\}/, "}", code)
    if (!inBody && opens > closes && code ~ /\)[^;]*\{/) {
        inBody = 1
        bodyDepth = depth
    }
    depth += opens - closes
    if (inBody && depth <= bodyDepth)
        inBody = 0
}
