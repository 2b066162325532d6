// Streams a known run of points to an Ether Dream through the npm package @laser-dac/ether-dream,
// a client written by others, for the emulator's test: node ether_dream_client.js HOST PORT RATE MS
// Point k of the run is pointOf(k) below; the test expects the same. At the end it prints the
// status the client read from the DAC's last answer, as JSON, and exits.
'use strict';
const { EtherConn } = require('@laser-dac/ether-dream');

const [host, port, rate, ms] = process.argv.slice(2);

function pointOf(k) {
  return {
    control: 0,
    // Positions from 0 up: the package writes a negative one less one.
    x: k % 20000,
    y: 15000 - (k % 15000),
    r: (k * 3) % 65536,
    g: k % 65536,
    b: 65535 - (k % 65536),
    i: (k * 7) % 65536,
    u1: 0,
    u2: 0,
  };
}

async function main() {
  const conn = new EtherConn();
  if (!(await conn.connect(host, Number(port)))) {
    console.error('cannot connect');
    process.exit(2);
  }
  let next = 0;
  conn.streamPoints(Number(rate), (n, callback) => {
    const points = [];
    for (let j = 0; j < n; j++) points.push(pointOf(next++));
    callback(points);
  });
  setTimeout(() => {
    const seen = { sent: next, playback_state: conn.playback_state, fullness: conn.fullness, valid: conn.valid };
    console.log(JSON.stringify(seen));
    process.exit(0);
  }, Number(ms));
}

main();
