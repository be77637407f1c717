-- An error value that is not text is reported by its type name.
-- err: [table]
-- crash-log
function _update() error({}) end
