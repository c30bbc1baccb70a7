# fish completion for sorvane
complete -c sorvane -s h -l help -d 'Print the usage'
complete -c sorvane -l version -d 'Print the version'
