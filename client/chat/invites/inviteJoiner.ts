// Joining an invite from a card in a message. The join flow itself (join, open the server, tell
// the user, or open it directly when already a member) belongs to the workspace, which registers
// it here at start; chat code only asks for it.
export type InviteJoiner = (code: string) => Promise<void>;

let joiner: InviteJoiner = () => Promise.reject(new Error('invites cannot be joined before the workspace starts'));

export function registerInviteJoiner(next: InviteJoiner): void {
  joiner = next;
}

export function joinInviteCode(code: string): Promise<void> {
  return joiner(code);
}
