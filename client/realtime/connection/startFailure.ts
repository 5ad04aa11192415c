// A refused hub start names the HTTP status in its message; only an authorisation refusal is
// worth a session refresh and a second attempt.
export function isAuthorisationFailure(error: unknown): boolean {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return message.includes('Unauthorized') || message.includes("Status code '401'");
}
