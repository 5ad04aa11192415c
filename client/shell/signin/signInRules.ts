// Field rules of the sign-in and registration form.
export const USERNAME_MIN = 3;
export const USERNAME_MAX = 32;
export const USERNAME_PATTERN = '[a-z0-9]+([._\\-]?[a-z0-9]+)*';
export const DISPLAY_NAME_MAX = 64;
export const PASSWORD_MIN = 8;

const usernameRegex = new RegExp(`^(?:${USERNAME_PATTERN})$`);

export interface RegistrationFields {
  username: string;
  displayName: string;
  email: string;
  password: string;
}

export interface SignInFields {
  identifier: string;
  password: string;
}

export function isValidUsername(username: string): boolean {
  return username.length >= USERNAME_MIN && username.length <= USERNAME_MAX && usernameRegex.test(username);
}

/** Switching mode carries over what the user typed: identifier, else e-mail, else username. */
export function carriedIdentifier(values: { identifier: string; email: string; username: string }): string {
  return values.identifier || values.email || values.username;
}
