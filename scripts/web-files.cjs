// File helpers shared by the web build's scripts.
'use strict';
const fs = require('fs');
const path = require('path');

// Writes `bytes` to `file` (making its folder) unless it already holds them, so that an unchanged file
// keeps its time and nothing downstream rebuilds. Returns whether it wrote.
function writeIfChanged(file, bytes) {
  try {
    if (fs.readFileSync(file).equals(bytes)) return false;
  } catch (e) {
  }
  fs.mkdirSync(path.dirname(file), {recursive: true});
  fs.writeFileSync(file, bytes);
  return true;
}

module.exports = {writeIfChanged};
