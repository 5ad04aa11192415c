// Editing the permission rules of a channel or category: one rule per target, the @everyone rule
// always first, and each permission unset, allowed or denied within a rule.
import type { PermissionName } from './permissionNames';
import type { PermissionOverride } from './serverRecords';

export type OverrideTarget =
  { targetType: 'Everyone' } | { targetType: 'Role'; roleId: string } | { targetType: 'Member'; userId: string };

export type PermissionSetting = 'allow' | 'deny' | 'unset';

function emptyRule(target: OverrideTarget): PermissionOverride {
  return {
    targetType: target.targetType,
    targetRoleId: target.targetType === 'Role' ? target.roleId : null,
    targetUserId: target.targetType === 'Member' ? target.userId : null,
    allowPermissions: [],
    denyPermissions: [],
  };
}

function sameTarget(rule: PermissionOverride, target: OverrideTarget): boolean {
  if (rule.targetType !== target.targetType) return false;
  if (target.targetType === 'Role') return rule.targetRoleId === target.roleId;
  if (target.targetType === 'Member') return rule.targetUserId === target.userId;
  return true;
}

/** The rules as the dialog lists them: @everyone first (an empty one when missing), then the rest. */
export function editableRules(loaded: readonly PermissionOverride[]): PermissionOverride[] {
  const everyone = loaded.find((rule) => rule.targetType === 'Everyone') ?? emptyRule({ targetType: 'Everyone' });
  return [everyone, ...loaded.filter((rule) => rule.targetType !== 'Everyone')];
}

/** Adds a rule for a target that has none yet, after the existing ones. */
export function addRule(rules: readonly PermissionOverride[], target: OverrideTarget): PermissionOverride[] {
  if (rules.some((rule) => sameTarget(rule, target))) return [...rules];
  return [...rules, emptyRule(target)];
}

/** Removes a rule; the @everyone rule stays. */
export function removeRule(rules: readonly PermissionOverride[], index: number): PermissionOverride[] {
  if (rules[index]?.targetType === 'Everyone') return [...rules];
  return rules.filter((_, position) => position !== index);
}

export function settingOf(rule: PermissionOverride, permission: PermissionName): PermissionSetting {
  if (rule.allowPermissions.includes(permission)) return 'allow';
  if (rule.denyPermissions.includes(permission)) return 'deny';
  return 'unset';
}

function withSetting(
  rule: PermissionOverride,
  permission: PermissionName,
  setting: PermissionSetting,
): PermissionOverride {
  const allow = rule.allowPermissions.filter((name) => name !== permission);
  const deny = rule.denyPermissions.filter((name) => name !== permission);
  if (setting === 'allow') allow.push(permission);
  if (setting === 'deny') deny.push(permission);
  return { ...rule, allowPermissions: allow, denyPermissions: deny };
}

/** The Allow or Deny button: toggles the permission in that list and takes it out of the other. */
export function pressSetting(
  rule: PermissionOverride,
  permission: PermissionName,
  pressed: 'allow' | 'deny',
): PermissionOverride {
  return withSetting(rule, permission, settingOf(rule, permission) === pressed ? 'unset' : pressed);
}

/** The settings tab's pill: allowed turns denied; denied or unset turns allowed. */
export function cycleSetting(rule: PermissionOverride, permission: PermissionName): PermissionOverride {
  return withSetting(rule, permission, settingOf(rule, permission) === 'allow' ? 'deny' : 'allow');
}

/** What the dialog saves: every rule that allows or denies something. */
export function rulesToSave(rules: readonly PermissionOverride[]): PermissionOverride[] {
  return rules.filter((rule) => rule.allowPermissions.length > 0 || rule.denyPermissions.length > 0);
}
