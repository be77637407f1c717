-- export with an empty name is an error report.
-- err: Please give a name for the export.
-- crash-log
export("")
