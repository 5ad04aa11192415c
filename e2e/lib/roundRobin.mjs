// A tiny round-robin forwarder on a free loopback port, standing in for the cluster's balancer
// where a test wants every service node to take its turn (the media servers' webhooks). Each
// request goes, body and headers unchanged, to the next target; the answer comes back as it is.

import http from 'node:http';

/**
 * @param {string[]} [targets] origins such as http://127.0.0.1:PORT; may be set later (`setTargets`)
 * @returns {Promise<{ origin: string, setTargets: (origins: string[]) => void,
 *                     served: () => Record<string, number>, stop: () => Promise<void> }>}
 *   served: how many requests each target answered.
 */
export async function startRoundRobin(targets = []) {
  let origins = [...targets];
  let next = 0;
  const counts = {};
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', async () => {
      if (origins.length === 0) {
        response.writeHead(503).end();
        return;
      }
      const target = origins[next++ % origins.length];
      const headers = { ...request.headers };
      delete headers.host;
      delete headers['content-length'];
      try {
        const answer = await fetch(`${target}${request.url}`, {
          method: request.method,
          headers,
          body: ['GET', 'HEAD'].includes(request.method) ? undefined : Buffer.concat(chunks),
        });
        counts[target] = (counts[target] ?? 0) + 1;
        response.writeHead(answer.status, { 'content-type': answer.headers.get('content-type') ?? 'text/plain' });
        response.end(Buffer.from(await answer.arrayBuffer()));
      } catch {
        // A target that is down answers as a balancer would.
        response.writeHead(502).end();
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    setTargets(list) {
      origins = [...list];
    },
    served: () => ({ ...counts }),
    stop: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
