// The headless Debian chromium that the browser test and the load benchmark drive (playwright-core never
// downloads a browser of its own).
'use strict';
const fs = require('fs');
const path = require('path');

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, name);
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch (e) {
    }
  }
  return null;
}

// Options for chromium.launch; throws when there is no chromium on PATH.
function launchOptions() {
  const executablePath = findOnPath('chromium') || findOnPath('chromium-browser');
  if (!executablePath) throw new Error('no chromium on PATH (apt-get install chromium)');
  const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  return {executablePath, headless: true, args};
}

module.exports = {launchOptions};
