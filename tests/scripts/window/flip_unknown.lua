-- Presenting a window that does not exist is an error report; nothing is presented.
-- err: Window 'nowhere' doesn't exist.
-- crash-log
newwin("main", 8, 8)
flip("nowhere")
