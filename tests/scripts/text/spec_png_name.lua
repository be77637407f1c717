-- A name that is only ".png" is no file name: it is read as a spec string, which has no "|".
-- err: Could not create font 'x' with newfnt(): data format is wrong.
-- crash-log
newfnt(".png", "x")
