none_ran = true
