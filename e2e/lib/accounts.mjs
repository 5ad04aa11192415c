// Account helpers for tests that drive the service over HTTP.

let counter = 0;

/** The legal documents registration must accept, at their current versions. */
export async function requiredLegalDocuments(origin) {
  const response = await fetch(`${origin}/api/legal/catalog`);
  const catalog = await response.json();
  return catalog.documents
    .filter((document) => document.requiredForRegistration)
    .map(({ slug, version }) => ({ slug, version }));
}

/** Registers a fresh user and answers the auth response plus the password used. */
export async function registerUser(origin, { username, password = 'correct-horse-1', displayName } = {}) {
  counter += 1;
  const name = username ?? `user${process.pid}x${counter}`;
  const body = {
    username: name,
    email: `${name}@example.test`,
    password,
    acceptedLegalDocuments: await requiredLegalDocuments(origin),
  };
  if (displayName) body.displayName = displayName;
  const response = await fetch(`${origin}/api/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (response.status !== 201) {
    throw new Error(`register ${name}: ${response.status} ${await response.text()}`);
  }
  return { ...(await response.json()), password };
}

/** fetch with a bearer token and JSON body; answers { status, body } with body parsed when JSON. */
export async function api(origin, path, { method = 'GET', token, body, headers = {} } = {}) {
  const response = await fetch(`${origin}${path}`, {
    method,
    headers: {
      ...(body !== undefined && typeof body !== 'string' ? { 'Content-Type': 'application/json' } : {}),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...headers,
    },
    body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
  });
  const text = await response.text();
  let parsed = text;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    // not JSON
  }
  return { status: response.status, body: parsed, headers: response.headers };
}
