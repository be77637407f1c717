required_ran = (required_ran or 0) + 1
return 1, "two"
