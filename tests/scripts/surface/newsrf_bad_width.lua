-- A text without width digits is reported as an error, never an exception that ends the program.
-- err: Couldn't make surface '1': data string has an invalid width.
-- crash-log
-- log: Deleted memory chunk '_bramo_'.
newsrf("h:00")
