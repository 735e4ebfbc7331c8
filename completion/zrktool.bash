# bash completion for zrktool: the commands, each command's options and their values, and
# file names of the kinds each argument takes (by extension, in any case), with folders.
# Installed as share/bash-completion/completions/zrktool.

# The file names starting with $1 whose extension is one of $2 (a|b|c), and the folders
# (bash marks them with a slash once the completion is told that these are file names).
# An empty $2 offers the folders alone.
_zrktool_files() {
  local cur=$1 kinds=$2 name
  local -a names
  mapfile -t names < <(compgen -f -- "$cur")
  local lower
  for name in "${names[@]}"; do
    lower=${name,,}
    if [[ -d $name ]]; then
      COMPREPLY+=("$name")
    elif [[ -n $kinds && $lower =~ \.($kinds)$ ]]; then
      COMPREPLY+=("$name")
    fi
  done
}

_zrktool() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "info render show convert palette unpack diff deps check new disk --help --version" -- "$cur")
    return 0
  fi

  local command=${COMP_WORDS[1]} options valued output
  local -a inputs
  case $command in
    info) options="--json --help" valued="" inputs=("zrk") ;;
    render)
      options="-o --palette --scale --screen --help" valued="-o --palette --scale" inputs=("zrk") output="png"
      ;;
    show)
      options="-o --width --height --palette --help" valued="-o --width --height --palette" inputs=("i_g|pck|mag")
      output="png"
      ;;
    convert)
      options="--format -o --palette --colors --keep --dither --alpha-threshold --preview --x1 --into --repalette --scale --help"
      valued="--format -o --palette --colors --keep --dither --alpha-threshold --preview --x1 --into --scale"
      inputs=("png" "png|i_g|pck|mag" "png" "png" "png" "png" "png" "png") output=""
      ;;
    palette) options="-o --help" valued="-o" inputs=("zrc|mag|png") output="png" ;;
    unpack) options="-o --format --utf8 --force --help" valued="-o --format" inputs=("zrk") output="" ;;
    diff) options="--json --help" valued="" inputs=("zrk" "zrk") ;;
    deps) options="-o --target --prefix --help" valued="-o --target --prefix" inputs=("zrc") output="d" ;;
    check) options="--format --help" valued="--format" inputs=("zrc") ;;
    new) options="-o --force --chars --help" valued="-o --chars" inputs=() output="zrc" ;;
    disk)
      # The action first; then the image, and for put the files to put (of any kind).
      if ((COMP_CWORD == 2)) && [[ $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "new ls put get rm mkdir check" -- "$cur")
        return 0
      fi
      options="--format --size --partition --to -o --force --help" valued="--format --size --partition --to -o"
      inputs=("" "hdm|img|ima|fdi|d88|88d|hdi|nhd") output=""
      [[ ${COMP_WORDS[2]} == put ]] && inputs+=(".*" ".*" ".*" ".*" ".*" ".*" ".*" ".*")
      ;;
    *) return 0 ;;
  esac
  # Every command takes the language of its messages.
  options+=" --lang" valued+=" --lang"

  # The value of an option.
  case $prev in
    -o)
      _zrktool_files "$cur" "$output"
      compopt -o filenames 2>/dev/null
      return 0
      ;;
    --palette)
      if [[ $command == render ]]; then
        mapfile -t COMPREPLY < <(compgen -W "set ret" -- "$cur")
      fi
      _zrktool_files "$cur" "zrc|mag|png"
      compopt -o filenames 2>/dev/null
      return 0
      ;;
    --into)
      _zrktool_files "$cur" "zrc"
      compopt -o filenames 2>/dev/null
      return 0
      ;;
    --preview)
      _zrktool_files "$cur" "png"
      compopt -o filenames 2>/dev/null
      return 0
      ;;
    --dither)
      mapfile -t COMPREPLY < <(compgen -W "none bayer2 bayer4 bayer8 fs" -- "$cur")
      return 0
      ;;
    --lang)
      mapfile -t COMPREPLY < <(compgen -W "ja en" -- "$cur")
      return 0
      ;;
    --colors)
      mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8" -- "$cur")
      return 0
      ;;
    --format)
      if [[ $command == disk ]]; then
        mapfile -t COMPREPLY < <(compgen -W "hdm fdi d88 hdi nhd" -- "$cur")
      elif [[ $command == check ]]; then
        mapfile -t COMPREPLY < <(compgen -W "text gnu json" -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -W "i_g pck mag" -- "$cur")
      fi
      return 0
      ;;
    --chars)
      mapfile -t COMPREPLY < <(compgen -W "1 2 3 4" -- "$cur")
      return 0
      ;;
    --scale)
      mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8" -- "$cur")
      return 0
      ;;
    --target)
      _zrktool_files "$cur" "zrk"
      compopt -o filenames 2>/dev/null
      return 0
      ;;
    --prefix)
      _zrktool_files "$cur" ""
      compopt -o filenames 2>/dev/null
      return 0
      ;;
    --size)
      [[ $command == disk ]] && mapfile -t COMPREPLY < <(compgen -W "1232k 1440k 640k 720k" -- "$cur")
      return 0
      ;;
    --width | --height | --x1 | --keep | --partition | --to)
      return 0
      ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi

  # Which file name this word is: count the names before it, skipping options and values.
  local i word count=0 after_dashes=0
  for ((i = 2; i < COMP_CWORD; ++i)); do
    word=${COMP_WORDS[i]}
    if ((after_dashes)); then
      ((++count))
    elif [[ $word == -- ]]; then
      after_dashes=1
    elif [[ $word == -* ]]; then
      [[ $word != *=* && " $valued " == *" $word "* ]] && ((++i))
    else
      ((++count))
    fi
  done
  ((count < ${#inputs[@]})) || return 0
  _zrktool_files "$cur" "${inputs[count]}"
  compopt -o filenames 2>/dev/null
  return 0
}

complete -F _zrktool zrktool
